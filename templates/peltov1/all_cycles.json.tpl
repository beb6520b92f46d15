{{! A list of cycles and chains: an array with one object per entry. }}
[{{BI_NEWLINE}}
{{#ALL_CYCLES}}{{>FULL_CYCLE_INFO}}{{#ALL_CYCLES_separator}},{{BI_NEWLINE}}{{/ALL_CYCLES_separator}}{{/ALL_CYCLES}}
{{BI_NEWLINE}}]
