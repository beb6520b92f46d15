{{! A list of cycles and chains: one cycle element per entry. }}
{{#ALL_CYCLES}}{{>FULL_CYCLE_INFO}}{{/ALL_CYCLES}}
