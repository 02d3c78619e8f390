#!/usr/bin/python3
"""Writes the OMM fixtures of this folder from element sets, with Debian's
python3-sgp4 (its exporter gives the message's fields of a set; its omm
module reads them back, which checks the files):

  sample.json, sample.csv, sample.xml   the sets of ../verification-sample.tle
                                        and of alpha5.tle, in the three forms
  alpha5.tle                            CBERS 2 renumbered 270001 (alpha-5
                                        "T0001"), a number above 99,999

Usage: make_omm.py (in this folder). The files are committed; run it again
only to change them."""
import csv
import io
import json
import os
import xml.etree.ElementTree as ET

from sgp4 import exporter, omm
from sgp4.api import Satrec
from sgp4.io import compute_checksum

HERE = os.path.dirname(os.path.abspath(__file__))

def with_checksum(line):
    return line[:68] + str(compute_checksum(line))


ALPHA5 = ("CBERS 2 RENUMBERED",
          with_checksum("1 T0001U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836"),
          with_checksum("2 T0001  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550"))

META = ["OBJECT_NAME", "OBJECT_ID", "CENTER_NAME", "REF_FRAME", "TIME_SYSTEM", "MEAN_ELEMENT_THEORY"]
MEAN = ["EPOCH", "MEAN_MOTION", "ECCENTRICITY", "INCLINATION", "RA_OF_ASC_NODE",
        "ARG_OF_PERICENTER", "MEAN_ANOMALY"]
TLE_PARAMETERS = ["EPHEMERIS_TYPE", "CLASSIFICATION_TYPE", "NORAD_CAT_ID", "ELEMENT_SET_NO",
                  "REV_AT_EPOCH", "BSTAR", "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"]


def read_sets(path):
    lines = [l.rstrip("\n") for l in open(path) if l.strip()]
    return [(lines[i - 1], lines[i], lines[i + 1]) for i, l in enumerate(lines) if l.startswith("1 ")]


def xml_text(messages):
    ndm = ET.Element("ndm", {"xmlns:xsi": "http://www.w3.org/2001/XMLSchema-instance"})
    for fields in messages:
        message = ET.SubElement(ndm, "omm", {"id": "CCSDS_OMM_VERS", "version": "2.0"})
        header = ET.SubElement(message, "header")
        ET.SubElement(header, "CREATION_DATE").text = "2027-01-03T00:00:00"
        ET.SubElement(header, "ORIGINATOR").text = "make_omm.py"
        segment = ET.SubElement(ET.SubElement(message, "body"), "segment")
        metadata = ET.SubElement(segment, "metadata")
        data = ET.SubElement(segment, "data")
        groups = [(metadata, META), (ET.SubElement(data, "meanElements"), MEAN),
                  (ET.SubElement(data, "tleParameters"), TLE_PARAMETERS)]
        for parent, names in groups:
            for name in names:
                ET.SubElement(parent, name).text = str(fields[name])
    ET.indent(ndm)
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(ndm, encoding="unicode") + "\n"


def main():
    sets = read_sets(os.path.join(HERE, "..", "verification-sample.tle")) + [ALPHA5]
    with open(os.path.join(HERE, "alpha5.tle"), "w") as f:
        f.write("\n".join(ALPHA5) + "\n")
    messages = [exporter.export_omm(Satrec.twoline2rv(l1, l2), name) for name, l1, l2 in sets]
    with open(os.path.join(HERE, "sample.json"), "w") as f:
        json.dump(messages, f, indent=1)
        f.write("\n")
    text = io.StringIO()
    writer = csv.DictWriter(text, fieldnames=list(messages[0]), lineterminator="\n")
    writer.writeheader()
    writer.writerows(messages)
    with open(os.path.join(HERE, "sample.csv"), "w") as f:
        f.write(text.getvalue())
    with open(os.path.join(HERE, "sample.xml"), "w") as f:
        f.write(xml_text(messages))
    # Read back with the peer's own reader: every set must give the same
    # satellite as its element set.
    for reader, name in ((omm.parse_csv, "sample.csv"), (omm.parse_xml, "sample.xml")):
        with open(os.path.join(HERE, name)) as f:
            for fields, (_, l1, l2) in zip(reader(f), sets):
                sat = Satrec()
                omm.initialize(sat, fields)
                assert sat.satnum == Satrec.twoline2rv(l1, l2).satnum, name


if __name__ == "__main__":
    main()
