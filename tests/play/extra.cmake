# The whole-game tests run the game itself and read its save files and screenshots back.
add_dependencies(test_${name} quellorn)
target_link_libraries(test_${name} PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
# Each test starts the game, some a hundred times: they go first.
set(test_cost 100)
# The local game server of the online cases (cpp-httplib, OpenSSL for its certificate).
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(OpenSSL REQUIRED)
target_link_libraries(test_${name} PRIVATE PkgConfig::CPPHTTPLIB OpenSSL::SSL OpenSSL::Crypto
                      Threads::Threads)
