#!/usr/bin/env python3
"""Writes a tarvo configuration file: the raw 1076-byte record.

Usage: make-config.py OUT.CFG field=value ...

String fields are stored as a length byte and the characters; the rest of
the record is zero, as a record created new by tarvocfg.
"""
import struct
import sys

# name: (offset, maximum length)
STRINGS = {
    "description": (0, 78), "zoneNumber": (79, 5), "netNumber": (85, 5),
    "nodelistPath": (91, 79), "topFile": (171, 79), "newNodesFile": (251, 79),
    "deletedNodesFile": (331, 79), "downNodesFile": (411, 79),
    "changedNodesFile": (491, 79), "bottomFile": (571, 79), "outputFile": (651, 79),
    "messageBase": (731, 79), "messageFrom": (813, 36), "messageTo": (850, 36),
    "messageSubject": (887, 70), "originLine": (958, 50),
}
BYTES = {"messageFormat": 811, "messageType": 812, "sendMessage": 1025}
ADDRESSES = {"originAddress": 1009, "destinationAddress": 1017}


def main():
    record = bytearray(1076)
    for arg in sys.argv[2:]:
        name, value = arg.split("=", 1)
        if name in STRINGS:
            offset, size = STRINGS[name]
            data = value.encode("latin-1")[:size]
            record[offset] = len(data)
            record[offset + 1:offset + 1 + len(data)] = data
        elif name in BYTES:
            record[BYTES[name]] = int(value)
        elif name in ADDRESSES:
            # zone:net/node.point
            zone, rest = value.split(":")
            net, rest = rest.split("/")
            node, _, point = rest.partition(".")
            parts = [int(zone), int(net), int(node), int(point or 0)]
            struct.pack_into("<4h", record, ADDRESSES[name], *parts)
        else:
            sys.exit("unknown field " + name)
    with open(sys.argv[1], "wb") as f:
        f.write(record)


if __name__ == "__main__":
    main()
