/* build/win/setup.exe as bytes of the tool. QV_SETUP_EXE is the path of the built stub;
 * CMake passes it and makes this object depend on that file. */
#define STR2(x) #x
#define STR(x) STR2(x)

    .section .rodata
    .balign 16
    .globl qv_embedded_stub
    .globl qv_embedded_stub_end
qv_embedded_stub:
    .incbin STR(QV_SETUP_EXE)
qv_embedded_stub_end:

    .section .note.GNU-stack,"",@progbits
