# Times the game's executable from outside.
add_dependencies(bench_${name} quellorn)
