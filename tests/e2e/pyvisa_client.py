#!/usr/bin/python3
"""A lab script as PyVISA and its pure-Python backend run it against the
program: identify, a refused setpoint, a setpoint, GO, poll until stable,
STOP. Prints one JSON object with what it was told.

Usage: pyvisa_client.py PORT
"""
import json
import sys
import time

import pyvisa

port = int(sys.argv[1])
rm = pyvisa.ResourceManager("@py")
block = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                         read_termination="\n", write_termination="\n", timeout=10000)
seen = {"idn": block.query("*IDN?")}
block.write("SOUR:TEMP 130")
seen["refused"] = block.query("SYST:ERR?")
block.write("SOURce:TEMPerature 37.5")
seen["setpoint"] = block.query_ascii_values("SOUR:TEMP?")[0]
block.write("INIT")
stable = "0"
deadline = time.monotonic() + 90
while time.monotonic() < deadline:
    stable = block.query("SOUR:TEMP:STAB?")
    if stable == "1":
        break
    time.sleep(0.5)
seen["stable"] = stable
seen["temperature"] = block.query_ascii_values("MEAS:TEMP?")[0]
seen["condition"] = int(block.query("STAT:OPER:COND?"))
block.write("ABOR")
seen["errors"] = block.query("SYST:ERR?")
block.close()
rm.close()
print(json.dumps(seen))
