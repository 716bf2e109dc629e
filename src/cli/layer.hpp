// The check that begins each header the programs share: they serve the programs, their tests and the writers of
// their documentation, never the libraries below them. A target says that it may include them with
// fernhollow_layer() in CMakeLists.txt; anywhere else they fail to compile. No include guard: each header
// that includes this one is checked.
#if !defined(FERNHOLLOW_LAYER_CLI)
#error "a header of what the programs share: the libraries below them include none"
#endif
