-- The demo's Lua: the command "orbit" that the script calls, and the animation call that runs
-- at every step of the engine's waits while it is switched on.
--@lines sprites
function ZTCOM_orbit()  -- system.lua: the animation call runs every 20 ms
  ZTLuaAnimationInterval(20)
  ZTLuaAnimationMode(true)
end
function ZTCALL_animation()
  local t = ZTTimer() / 400
  local x, y = 368 + 190 * math.cos(t), 176 + 60 * math.sin(t)
  ZTSpMove(101, math.floor(x), math.floor(y), 255)
  return true
end
--@end
