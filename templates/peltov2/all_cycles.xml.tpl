{{! A list of cycles and chains: the transplant records of every entry. }}
{{#ALL_CYCLES}}{{>FULL_CYCLE_INFO}}{{/ALL_CYCLES}}
