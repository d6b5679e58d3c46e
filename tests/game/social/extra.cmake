# The local test game server (cpp-httplib, plain and TLS) and its certificate (OpenSSL).
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
target_link_libraries(test_${name} PRIVATE PkgConfig::CPPHTTPLIB OpenSSL::SSL OpenSSL::Crypto
                      Threads::Threads)
