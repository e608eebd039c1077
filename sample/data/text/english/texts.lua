-- The sample's texts. The bitmap font has capitals, digits, _ and . , : ! ? - ' ( ) /
Texts = {
  title = "THE VILLAGE",
  subtitle = "A SAMPLE GAME FOR KRE_EDIT",
  start = "PRESS ENTER OR CLICK TO START",
  help1 = "CLICK OR ARROWS: WALK   R: RAIN   S: SNOW   F3: MAP",
  help2 = "V/M: SOUND/MUSIC   F5: PICTURE   TAB: CONSOLE   ESC: QUIT",
}
