#!/usr/bin/env python3
"""Stands in for a program that never ends, to show that the cross-check
counts a timeout as a failure rather than as agreement."""
import time

time.sleep(600)
