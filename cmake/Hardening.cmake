# The hardening of Debian's own builds (dpkg-buildflags with hardening=+all) for what people run:
# stack protector, fortified C library calls, stack clash protection, control-flow protection, PIE,
# read-only relocations resolved at start-up. Windows (MinGW-w64) takes the first two; its linker
# already marks programs for ASLR, high-entropy ASLR and DEP. Fortify needs optimisation, so the
# presets that optimise turn this on.
option(FERNHOLLOW_HARDEN "Build with the hardening flags of Debian's own packages (optimised builds)" OFF)

if(FERNHOLLOW_HARDEN)
  # -U first: some compilers define it already, and a redefinition would be a warning.
  add_compile_options(-fstack-protector-strong -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
  add_link_options(-fstack-protector-strong)  # MinGW-w64: links libssp, where its checks live
  if(NOT WIN32)
    add_compile_options(-fstack-clash-protection -fcf-protection)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
    set(CMAKE_POSITION_INDEPENDENT_CODE ON)
    include(CheckPIESupported)
    check_pie_supported(LANGUAGES CXX)
  endif()
endif()

# kilnpack linked with every library in it, so that nothing is loaded at start-up; as a PIE where the
# rest is hardened, so that it keeps its address randomisation. A static PIE relocates itself when it
# starts; packed relative relocations (DT_RELR) make that a third cheaper, where the linker has them.
include(CheckLinkerFlag)
check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" FERNHOLLOW_LINKER_PACKS_RELOCATIONS)
function(fernhollow_link_statically target)
  if(FERNHOLLOW_HARDEN AND NOT WIN32)
    # After CMake's own -pie, which would otherwise win: a flag among the libraries comes last.
    target_link_libraries(${target} PRIVATE -static-pie)
    if(FERNHOLLOW_LINKER_PACKS_RELOCATIONS)
      target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
    endif()
  else()
    target_link_options(${target} PRIVATE -static)
  endif()
endfunction()
