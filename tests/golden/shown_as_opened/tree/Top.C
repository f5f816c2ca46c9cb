int Top_level;
