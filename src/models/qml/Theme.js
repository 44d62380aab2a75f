.pragma library

var background = '#232323'
var accent = '#ffd200'
var playhead = '#707070'
var padding = 24
