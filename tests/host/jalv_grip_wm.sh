#!/usr/bin/env bash
# The corner grip test of jalv_grip.sh with jalv's window managed by a window manager (twm),
# which reparents it into a frame and decides its size.
EMRA_GRIP_WM=twm source "$(dirname "$0")/jalv_grip.sh"
