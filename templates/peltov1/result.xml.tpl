{{! One result: its totals, the count of exchanges of every size, the ids of
    the chosen cycles and chains, and the altruistic donors left unused. }}
<result>{{BI_NEWLINE}}
<description>{{DESCRIPTION:xml_escape}}</description>{{BI_NEWLINE}}
<weight>{{WEIGHT}}</weight>{{BI_NEWLINE}}
<total_transplants>{{TOTAL}}</total_transplants>{{BI_NEWLINE}}
<two_ways>{{TWO_WAYS}}</two_ways>{{BI_NEWLINE}}
{{#THREE}}<three_ways>{{THREE_WAYS}}</three_ways>{{BI_NEWLINE}}{{/THREE}}
<cycle_sizes>{{BI_NEWLINE}}
{{#N_WAYS}}<cycle_size ways="{{N:xml_escape}}" count="{{N_SIZE}}"/>{{BI_NEWLINE}}{{/N_WAYS}}
</cycle_sizes>{{BI_NEWLINE}}
<chosen_cycles>{{BI_NEWLINE}}
{{#CYCLES}}<cycle id="{{CYCLE}}"/>{{BI_NEWLINE}}{{/CYCLES}}
</chosen_cycles>{{BI_NEWLINE}}
<unused_altruistic_donors>{{BI_NEWLINE}}
{{#ALL_UNUSED}}<donor id="{{UNUSED}}"/>{{BI_NEWLINE}}{{/ALL_UNUSED}}
</unused_altruistic_donors>{{BI_NEWLINE}}
</result>{{BI_NEWLINE}}
