/*
 * Hands the command line the standard streams, whether standard error is a terminal, and the
 * embedded stub; its result becomes the exit status.
 */
#include <unistd.h>

#include <iostream>

#include "tool/commands.h"
#include "tool/embedded_stub.h"
#include "tool/lz/lz.h"

int main(int argc, char **argv)
{
    quorvel::lz::give_back_freed_memory();
    quorvel::Context ctx{std::cout, std::cerr, isatty(2) == 1, quorvel::embedded_stub()};
    return quorvel::run_command_line(argc, argv, ctx);
}
