# The local test server. Debian ships cpp-httplib as a compiled library; its
# pkg-config flags carry the feature macros it was built with, which the
# header must see too or the class layouts differ.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(test_${name} PRIVATE PkgConfig::CPPHTTPLIB Threads::Threads)
