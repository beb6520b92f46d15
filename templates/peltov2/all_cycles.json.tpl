{{! A list of cycles and chains: one array of the transplant records of
    every entry. }}
[{{BI_NEWLINE}}
{{#ALL_CYCLES}}{{>FULL_CYCLE_INFO}}{{#ALL_CYCLES_separator}},{{BI_NEWLINE}}{{/ALL_CYCLES_separator}}{{/ALL_CYCLES}}
{{BI_NEWLINE}}]
