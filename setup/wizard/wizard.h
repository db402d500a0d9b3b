/* The wizard, as start-up sees it. */
#ifndef QUORVEL_WIZARD_H
#define QUORVEL_WIZARD_H

#include "common/header.h"

/* Reads the banner bitmap of its block for the wizard to paint; false for one that does
 * not lie inside its block. Without a call, the banner area stays white. */
bool wizard_banner(const BitmapBlock *banner);

/* Runs the wizard modally until it is closed; true when it closed on the Finished page
 * of a package that asks for a restart. */
bool wizard_run();

#endif
