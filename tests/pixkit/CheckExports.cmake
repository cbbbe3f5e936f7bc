# Checks that libpixkit.so exports exactly the functions its headers declare,
# that each is one of the library's 55 published names, and that it needs
# nothing but the C library and the maths library.
set(published
  TSGetPixel BackCorrect Classified8ToBinary Classified8ToBinary1 ClearImageBounds8
  ConvertImage8ToBinaryByLUT CopyImage CopyImage1to8 CopyImage1to8Rect CropImage DeleteStack
  ExtractImageColor8ToBinary ExtractImageRGBToBinary Frequency24to8 GenHistogram GeneralizePoints
  GetDisplayBuffer GetOptimalThresh GetTransform Grey8ToBinary Image1Reg8ToBinary ImageBound8
  ImageBufColor8ToBinary ImageBufRGBToBinary ImageCluster ImageGetRGBFeature24 ImageReg8ToBinary
  ImageRmSinglePix8 ImageThinning8 ImageTranspose InitStack IsEmpty MedianFilterInPlace MirrorInPlace
  NegateImage PlaneOffset PopStack PrepareImage8ToBinaryLUT PrepareImageColor8LUT PushStack
  QuickConvert24to8 RemoveRedundentPoints RotateImage RowPtr SetImageArea SizeImage1 SizeImage16
  SizeImage8 SmoothChain ThresholdImage ThresholdImage8ToBinary TrackChain TranslateImage
  TransposeImage WEP)
list(LENGTH published n)
if(NOT n EQUAL 55)
  message(FATAL_ERROR "published list has ${n} names")
endif()

execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE nm_out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REPLACE "\n" ";" lines "${nm_out}")
set(exported)
foreach(line ${lines})
  if(line MATCHES "^[0-9a-fA-F]+ [A-Za-z] ([^ @]+)")
    set(sym ${CMAKE_MATCH_1})
    # Version definition symbols are not functions.
    if(NOT sym STREQUAL "PIXKIT_1")
      list(APPEND exported ${sym})
    endif()
  endif()
endforeach()
list(SORT exported)

file(STRINGS ${EXPORTS} declared)
list(SORT declared)
if(NOT "${exported}" STREQUAL "${declared}")
  message(FATAL_ERROR "exported: ${exported}\ndeclared: ${declared}")
endif()
foreach(sym ${exported})
  list(FIND published ${sym} idx)
  if(idx EQUAL -1)
    message(FATAL_ERROR "${sym} is not a published name")
  endif()
endforeach()

execute_process(COMMAND readelf -d ${LIB} OUTPUT_VARIABLE dyn)
string(REGEX MATCHALL "Shared library: \\[[^]]+\\]" needed "${dyn}")
foreach(entry ${needed})
  if(NOT entry MATCHES "\\[(libc\\.so|libm\\.so|libasan\\.so|libubsan\\.so)")
    message(FATAL_ERROR "libpixkit needs ${entry}")
  endif()
endforeach()
list(LENGTH exported count)
message(STATUS "libpixkit exports ${count} published functions")
