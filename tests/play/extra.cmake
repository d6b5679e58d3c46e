# The whole-game tests run the game itself.
add_dependencies(test_${name} quellorn)
target_compile_definitions(test_${name} PRIVATE QL_QUELLORN_BIN="$<TARGET_FILE:quellorn>")
