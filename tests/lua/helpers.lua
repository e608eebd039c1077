-- Helpers shared by the script tests: numbers as bytes, whole files.

function le16(n) return strchar(mod(n, 256), mod(floor(n / 256), 256)) end
function le32(n) return le16(mod(n, 65536)) .. le16(floor(n / 65536)) end
function be16(n) return strchar(mod(floor(n / 256), 256), mod(n, 256)) end
function be32(n) return be16(floor(n / 65536)) .. be16(mod(n, 65536)) end

function writefile(name, bytes)
  local f = openfile(name, "wb")
  assert(f ~= -1 and f ~= 0, "cannot write " .. name)
  write(f, bytes)
  closefile(f)
end

function readfile(name)
  local f = openfile(name, "rb")
  local text, line = "", read(f)
  while line do text = text .. line line = read(f) end
  closefile(f)
  return text
end
