{{! One result as one record: totals as attributes, id lists separated by
    blanks, then one cycle_size record per size. }}
<result weight="{{WEIGHT}}" total_transplants="{{TOTAL}}" two_ways="{{TWO_WAYS}}"{{#THREE}} three_ways="{{THREE_WAYS}}"{{/THREE}} chosen_cycles="{{#CYCLES}}{{CYCLE}}{{#CYCLES_separator}} {{/CYCLES_separator}}{{/CYCLES}}" unused_altruistic_donors="{{#ALL_UNUSED}}{{UNUSED}}{{#ALL_UNUSED_separator}} {{/ALL_UNUSED_separator}}{{/ALL_UNUSED}}">{{BI_NEWLINE}}
<description>{{DESCRIPTION:xml_escape}}</description>{{BI_NEWLINE}}
{{#N_WAYS}}<cycle_size ways="{{N:xml_escape}}" count="{{N_SIZE}}"/>{{BI_NEWLINE}}{{/N_WAYS}}
</result>{{BI_NEWLINE}}
