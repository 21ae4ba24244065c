ZTSleep(100000)
ZTEnd()
