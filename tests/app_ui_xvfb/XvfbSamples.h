// The shared sample images that the runs in a real window open.
#ifndef ZEL_TESTS_XVFB_SAMPLES_H
#define ZEL_TESTS_XVFB_SAMPLES_H

#include <string>

// A bilevel fax scan (CCITT group 4).
inline const std::string kFaxScan = std::string(ZEL_SHARED_DATA) + "/libtiff/test/images/testfax4.tiff";
// A scanned map.
inline const std::string kMapScan = std::string(ZEL_SHARED_DATA) + "/map-vectorizer/test.tif";

#endif
