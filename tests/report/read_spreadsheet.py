#!/usr/bin/python3
# Reads a workbook back with openpyxl (not the library that wrote it) and prints each sheet:
# its name, then each row's cells as TYPE:VALUE separated by " | ", so that a test sees that
# numbers are numbers, dates are dates and durations are durations.
#   read_spreadsheet.py FILE.xlsx
import datetime
import sys

import openpyxl


def shown(value):
    if value is None:
        return "empty"
    if isinstance(value, bool):
        return f"bool:{value}"
    if isinstance(value, datetime.datetime):
        return f"date:{value.isoformat()}"
    if isinstance(value, datetime.timedelta):
        return f"duration:{int(value.total_seconds())}s"
    if isinstance(value, datetime.time):
        return f"duration:{value.hour * 3600 + value.minute * 60 + value.second}s"
    if isinstance(value, (int, float)):
        number = float(value)
        return f"number:{int(number) if number.is_integer() else round(number, 4)}"
    return f"text:{value}"


workbook = openpyxl.load_workbook(sys.argv[1])
for sheet in workbook.worksheets:
    print(f"[{sheet.title}]")
    for row in sheet.iter_rows():
        print(" | ".join(shown(cell.value) for cell in row))
