# Links with LLVM's lld when the compiler can use it: the test programs carry a few hundred
# megabytes of debug information, which GNU ld takes ten seconds to write and lld one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZEVRIN_LINKER_LLD)
if(ZEVRIN_LINKER_LLD)
    add_link_options(-fuse-ld=lld)
endif()
