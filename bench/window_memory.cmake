# The benchmark sets SDL's renderer hint itself.
target_link_libraries(bench_${name} PRIVATE SDL2::SDL2)
