color,h0_v0_color.jpg,123456
color,h0_v0_color_2.jpg,1000
depth,h30_v-40_depth_0.png,99
depth2,h0_v0_depth_1.png,5
align,h0_v40_align.jpg,77
