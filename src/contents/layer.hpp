// The check that begins each header the readers of what the files hold keep to themselves: they serve those
// readers, their tests and fuzz targets; programs read records through <fernhollow-tools/dat_contents.hpp>. A
// target says that it may include them with fernhollow_layer() in CMakeLists.txt; anywhere else they fail to
// compile. No include guard: each header that includes this one is checked.
#if !defined(FERNHOLLOW_LAYER_CONTENTS)
#error "a header of the readers of what the files hold: programs include <fernhollow-tools/dat_contents.hpp>"
#endif
