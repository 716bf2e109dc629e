// The check that begins each header kilnpack keeps to itself: they serve kilnpack, its tests, benchmarks and fuzz
// targets; an engine includes <fernhollow-tools/kilnpack.hpp>. A target says that it may include them with
// fernhollow_layer() in CMakeLists.txt; anywhere else they fail to compile. No include guard: each header
// that includes this one is checked.
#if !defined(FERNHOLLOW_LAYER_KILNPACK)
#error "a header of kilnpack's own"
#endif
