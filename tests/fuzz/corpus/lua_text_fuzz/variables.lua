ZTSetIntValue(1, 5)
ZTSetStrValue(2, ZTGetStrValue(250) .. "x")
local n = ZTGetIntValue(1)
