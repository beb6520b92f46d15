{{! The report, version peltov1: the full nested layout.  Whitespace is
    stripped when the report is rendered: every line is trimmed and lines are
    joined with nothing between them; BI_NEWLINE puts the line breaks.
    Optional members start with their comma so that none is left dangling. }}
{
{{BI_NEWLINE}}
"version": "peltov1",{{BI_NEWLINE}}
"algorithm": "{{ALGORITHM:json_escape}}",{{BI_NEWLINE}}
"exchange_data": [{{BI_NEWLINE}}
{{#EXCHANGE_DATA}}{{>RESULT}}{{#EXCHANGE_DATA_separator}},{{BI_NEWLINE}}{{/EXCHANGE_DATA_separator}}{{/EXCHANGE_DATA}}
]
{{#ALL_CYCLES}}
,{{BI_NEWLINE}}"all_cycles": {{>ALL}}
{{/ALL_CYCLES}}
{{#CYCLES}}
,{{BI_NEWLINE}}"collected_cycles": {{>COLLECTED}}
{{/CYCLES}}
{{BI_NEWLINE}}}
