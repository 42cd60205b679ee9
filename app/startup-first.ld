/* SPDX-License-Identifier: GPL-2.0-or-later */
/* The code every start runs first, before the rest of the program's code rather than after it:
   the calls into the shared libraries (.plt, .iplt) and the program's .init and .fini. The
   functions start-up runs are placed next, at the start of .text (app/startup-order.txt), so
   start-up reads a few contiguous pages of code instead of also the last ones. */
SECTIONS
{
  .init : { KEEP(*(SORT_NONE(.init))) }
  .plt : { *(.plt) }
  .iplt : { *(.iplt) }
  .fini : { KEEP(*(SORT_NONE(.fini))) }
}
INSERT BEFORE .text;

/* The pixels of the window icon's stored drawings (not their names, which every resource
   lookup reads), which an X11 window reads once and start-up elsewhere not at all, after
   everything else that is only read: the strings and tables start-up reads then lie together
   instead of on both sides of them. */
SECTIONS
{
  .gcc_except_table : { *(.gcc_except_table .gcc_except_table.*) }
  .rodata.icon-pixels : { *qrc_icon-pixels.cpp.o(.rodata._ZL16qt_resource_data) }
}
INSERT AFTER .eh_frame;
