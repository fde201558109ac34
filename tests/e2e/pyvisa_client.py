#!/usr/bin/python3
"""A lab script as PyVISA and its pure-Python backend run it against the
program. Prints one JSON object with what it was told.

  pyvisa_client.py PORT
      identify, a refused setpoint, a setpoint, GO, poll until stable, STOP.
  pyvisa_client.py PORT program NAME
      load the program NAME from the programs folder, run it, poll its state
      and step and the operation status while it ramps, try a setpoint of
      its own meanwhile, and abort it once its soak (step 2) has begun.
"""
import json
import sys
import time

import pyvisa


def setpoint_run(block):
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
    return seen


def program_run(block, name):
    seen = {"before": block.query("PROG:STAT?")}
    block.write(f'PROGram:LOAD "{name}"')
    seen["name"] = block.query("PROG:NAME?")
    seen["load_error"] = block.query("SYST:ERR?")
    block.write("PROG:RUN")
    states, steps, conditions = [], [], []
    refused = None
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        state = block.query("PROG:STAT?")
        step = int(block.query("PROGram:STEP?"))
        condition = int(block.query("STAT:OPER:COND?"))
        for where, value in ((states, state), (steps, step), (conditions, condition)):
            if not where or where[-1] != value:
                where.append(value)
        if step == 1 and refused is None:
            # The ramp owns the setpoint: this one must not reach the block.
            block.write("SOUR:TEMP 40")
            refused = block.query("SYST:ERR?")
            seen["setpoint_during"] = block.query_ascii_values("SOUR:TEMP?")[0]
        if step == 2 or state not in ("RUNNING", "PAUSED"):
            break
        time.sleep(0.3)
    seen.update(states=states, steps=steps, conditions=conditions, refused=refused)
    block.write("PROG:ABOR")
    seen["after_abort"] = block.query("PROG:STAT?;STEP?")
    condition = int(block.query("STAT:OPER:COND?"))
    deadline = time.monotonic() + 10
    while condition & 1 and time.monotonic() < deadline:
        time.sleep(0.3)
        condition = int(block.query("STAT:OPER:COND?"))
    seen["condition_after"] = condition
    seen["errors"] = block.query("SYST:ERR?")
    return seen


port = int(sys.argv[1])
rm = pyvisa.ResourceManager("@py")
block = rm.open_resource(f"TCPIP::127.0.0.1::{port}::SOCKET",
                         read_termination="\n", write_termination="\n", timeout=10000)
if len(sys.argv) > 3 and sys.argv[2] == "program":
    seen = program_run(block, sys.argv[3])
else:
    seen = setpoint_run(block)
block.close()
rm.close()
print(json.dumps(seen))
