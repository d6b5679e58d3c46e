# The comparison run drives SDL's software renderer directly.
target_link_libraries(bench_${name} PRIVATE SDL2::SDL2)
