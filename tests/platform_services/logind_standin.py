#!/usr/bin/python3
# A stand-in for logind on a private D-Bus bus, for the sleep inhibitor's
# test: org.freedesktop.login1.Manager.Inhibit as logind answers it (the
# write end of a pipe, held by the caller for as long as the hold lasts).
# Every call and every release is written as a line to the log file.
#
#   logind_standin.py BUS_ADDRESS LOG_FILE
import os
import sys

import dbus
import dbus.mainloop.glib
import dbus.service
from gi.repository import GLib

dbus.mainloop.glib.DBusGMainLoop(set_as_default=True)
bus = dbus.bus.BusConnection(sys.argv[1])
log = open(sys.argv[2], "a", buffering=1)


class Manager(dbus.service.Object):
    @dbus.service.method("org.freedesktop.login1.Manager", in_signature="ssss", out_signature="h")
    def Inhibit(self, what, who, why, mode):
        read_end, write_end = os.pipe()
        log.write("inhibit what=%s mode=%s who=%s why=%s\n" % (what, mode, who, why))

        # The hold ends when every copy of the write end is closed: the
        # caller's is the only one left once the reply has gone.
        def released(fd, condition):
            log.write("released\n")
            os.close(fd)
            return False

        GLib.io_add_watch(read_end, GLib.IO_HUP | GLib.IO_ERR, released)
        fd = dbus.types.UnixFd(write_end)
        os.close(write_end)
        return fd


name = dbus.service.BusName("org.freedesktop.login1", bus)
manager = Manager(bus, "/org/freedesktop/login1")
print("ready", flush=True)
GLib.MainLoop().run()
