-- Errors in a tight loop: the second within 500 ms closes the run.
for i = 1, 10000 do
  dostring("error('loop " .. i .. "')")
end
print("never")
