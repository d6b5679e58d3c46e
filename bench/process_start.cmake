# Times the game's executable from outside.
add_dependencies(bench_${name} quellorn)
target_compile_definitions(bench_${name} PRIVATE QL_QUELLORN="$<TARGET_FILE:quellorn>")
