# The stub's decoder and CRC-32 run once per package byte, so they are compiled for speed
# as well as size. For the decoder these flags give 597 bytes in setup, against 611 with
# -Os alone and 600 with the stub's -Oz (2026-12-19). The benchmark compiles a host copy of
# the decoder with the same flags, to measure what the stub runs.
set(QV_DECODER_FLAGS
  -Os                                # no unrolling or alignment padding, but the fast forms
  -ftree-loop-optimize               # the rest of the stub turns it off; here it is smaller
                                     # and keeps the copy loops tight
)
