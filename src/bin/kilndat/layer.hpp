// The check that begins each header kilndat keeps to itself: they serve kilndat, its tests and fuzz targets. A target
// says that it may include them with fernhollow_layer() in CMakeLists.txt; anywhere else they fail to compile. No
// include guard: each header that includes this one is checked.
#if !defined(FERNHOLLOW_LAYER_KILNDAT)
#error "a header of kilndat's own"
#endif
