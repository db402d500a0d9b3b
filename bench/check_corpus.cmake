# Run by `make bench` before the benchmark: the corpus is not part of the repository, so
# say where it comes from instead of failing on its first missing file.
# cmake -DCORPUS=DIR -P check_corpus.cmake
get_filename_component(CORPUS "${CORPUS}" ABSOLUTE)  # without the ".." of the default
if(NOT EXISTS "${CORPUS}/REFERENCE.md" OR NOT EXISTS "${CORPUS}/SHA256SUMS")
  message(FATAL_ERROR
    "make bench: no compression corpus in ${CORPUS}.\n"
    "The corpus (two licence texts, three Windows DLLs and two installer bitmaps, with their "
    "reference sizes in REFERENCE.md and their checksums in SHA256SUMS) is not part of the "
    "repository: it comes with the project's shared folder, which lies beside the checkout as "
    "../shared/corpus. Put a copy there, or configure with "
    "cmake -B build -DQV_CORPUS_DIR=/path/to/corpus, then run make bench again.")
endif()
