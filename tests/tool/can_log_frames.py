#!/usr/bin/python3
# Reads a candump log with python-can (an independent reader) and prints each frame it finds
# as "ID#DATA TIME": the identifier in hexadecimal, 8 digits for an extended frame and 3 for a
# standard one, the data in hexadecimal, the time in seconds with six decimals.
# Usage: can_log_frames.py LOG
import sys

import can

for message in can.CanutilsLogReader(sys.argv[1]):
    ident = ("%08X" if message.is_extended_id else "%03X") % message.arbitration_id
    print("%s#%s %.6f" % (ident, message.data.hex().upper(), message.timestamp))
