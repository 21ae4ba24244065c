local t = {} t[1] = t ZTSetStrValue(1, t)
error("stop")
