// The check that begins each header the DAT reader keeps to itself: they serve the reader, its tests and its
// benchmarks; programs read archives through <fernhollow-tools/dat.hpp>. A target says that it may include them with
// fernhollow_layer() in CMakeLists.txt; anywhere else they fail to compile. No include guard: each header
// that includes this one is checked.
#if !defined(FERNHOLLOW_LAYER_DAT)
#error "a header of the DAT reader's own: programs include <fernhollow-tools/dat.hpp>"
#endif
