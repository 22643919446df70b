/*
 * Declares the HTML help page that ZepResources puts in its table.
 */
#pragma once

const char* MainWindowHelp();
