OpenImage scan.tif
ImageSetThresh 128
Vectorize Map Center
LineSmooth 2
BSpline 3
LineDelete 5
SetLayer 2
CreatePolygons
DeleteAllLines
; done
