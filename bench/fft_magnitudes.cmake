# The benchmark compares our transform with a well-tuned one; only the
# benchmark links it.
pkg_check_modules(FFTW3F REQUIRED IMPORTED_TARGET fftw3f)
target_link_libraries(bench_fft_magnitudes PRIVATE PkgConfig::FFTW3F)
