# The candy benchmark measures the arithmetic beside GMP (benchmarks only).
target_link_libraries(bench_candy PRIVATE gmpxx gmp)
